/*
 * Registers `quorta-cli ports`, which loads the COM port map from comports.ini in the program's
 * ini folder together with the serial ports present. It prints one line per map entry, either as
 * aligned text under a header naming the ini file or as one JSON object per port.
 */
#include "cli/PortsCommand.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "linkcommon/ComPortMap.h"
#include "platform/ProgramPaths.h"

namespace quorta::cli {

TCommandRegistration AddPortsCommand(CLI::App& app) {
  auto* command = app.add_subcommand("ports", "List the COM port numbers and the devices they stand for");
  // The flag lives in a shared_ptr so that the callback reads the parsed value after registration.
  auto json = std::make_shared<bool>(false);
  command->add_flag("--json", *json, "One JSON object per port");
  return {command, [json] {
            const auto paths = TProgramPaths::ForRunningProgram();
            const std::string iniPath = linkcommon::ComPortsIniPath(paths.IniFilesFolder());
            const auto map = linkcommon::ComPortMap::Load(iniPath);
            if (!*json) std::printf("# from %s and the serial ports present\n", iniPath.c_str());
            for (const auto& entry : map.Entries()) {
              if (*json) {
                nlohmann::json line = {{"port", entry.number},
                                       {"device", entry.devicePath},
                                       {"driver", entry.driver},
                                       {"present", entry.present},
                                       {"source", entry.fromIniFile ? "comports.ini" : "automatic"}};
                // The notAPort key appears only when the entry carries a reason.
                if (!entry.notAPort.empty()) line["notAPort"] = entry.notAPort;
                std::cout << line.dump() << '\n';
              } else {
                // A present port is "present"; otherwise it is "missing", unless it has a notAPort
                // reason, in which case that reason is shown.
                const std::string state = entry.present            ? "present"
                                          : entry.notAPort.empty() ? "missing"
                                                                   : "not a serial port (" + entry.notAPort + ")";
                // An empty driver prints as "-" to keep the columns aligned.
                std::printf("COM%-4d %-24s %-12s %s%s\n", entry.number, entry.devicePath.c_str(),
                            entry.driver.empty() ? "-" : entry.driver.c_str(), state.c_str(),
                            entry.fromIniFile ? "  (comports.ini)" : "");
              }
            }
            return static_cast<int>(exitSuccess);
          }};
}

}  // namespace quorta::cli
