// The settings dialog exports of PXTCP devices: the lists and texts come from
// the library's own tables; the data lists are read from and written to the
// device's numbered parameters over the connection rule.

#include <optional>

#include "linkcommon/LinkText.h"
#include "tcplink32/ExportFrame.h"
#include "tcplink32/PxTcpDialog.h"
#include "tcplink32/PxTcpSession.h"
#include "tcplink32/tcplink32.h"

namespace {

using namespace tcplink;
namespace px = tcplink::pxtcp;

// What the dialog pages remember between calls (relay channel, analog input
// mode, the last network settings read, the M3 and M4 standard flags, the
// terminal's last command and answer). The list exports take no connection, so
// this lives with the library like its connection table.
px::TDialogState& DialogState() {
  static px::TDialogState state;
  return state;
}

px::TDialogDevice DeviceOf(const char* identity) { return px::DialogDeviceOf(identity != nullptr ? identity : ""); }

// The dialog family of the device behind the session, from its identification.
std::optional<px::TDialogDevice> IdentifyForDialog(TPxSession& session) {
  const auto answer = session.Send("109");
  const auto fields = px::QuotedTriple(answer.text);
  if (!answer.Ok() || !fields) return std::nullopt;
  return px::DialogDeviceOf((*fields)[0] + " " + (*fields)[2]);
}

px::TExchange ExchangeOf(TPxSession& session) {
  return [&session](const std::string& command) -> std::optional<std::string> {
    auto answer = session.Send(command);
    if (!answer.Ok()) return std::nullopt;
    return std::move(answer.text);
  };
}

}  // namespace

extern "C" {

const char* GetElementList_PXTCP(const char* identity, std::int32_t section) {
  return TextExport(nullptr, [&] { return px::ElementList(DeviceOf(identity), section, DialogState()); });
}

const char* GetOptionList_PXTCP(const char* identity, std::int32_t section) {
  return TextExport(nullptr, [&] { return px::OptionList(DeviceOf(identity), section, DialogState()); });
}

const char* GetRangeList_PXTCP(const char* identity, std::int32_t section) {
  return TextExport(nullptr, [&] { return px::RangeList(DeviceOf(identity), section, DialogState()); });
}

const char* GetDeviceText_PXTCP(std::int32_t textNumber, std::int32_t language) {
  return TextExport(nullptr, [&] { return px::DialogText(textNumber, language); });
}

const char* GetDataList_PXTCP(const char* host, std::int32_t port, std::int32_t section, std::int32_t* err) {
  return TextExport(err, [&] {
    return UnderRule<std::string>("GetDataList_PXTCP", host, port, err, {}, [&](TRequest& request,
                                                                                TQlxTpMasterConnector& connector) {
      TPxSession session(request, connector);
      const auto device = IdentifyForDialog(session);
      if (!device) {
        if (request.Error() == 0) request.SetError(px::kMalformed);
        return std::string();
      }
      return px::ReadSection(*device, section, DialogState(), ExchangeOf(session));
    });
  });
}

std::int32_t SetDataList_PXTCP(const char* host, std::int32_t port, std::int32_t section, const char* dataList,
                               std::int32_t* err) {
  return Guarded<std::int32_t>(err, px::kNoConnection, 0, [&] {
    return UnderRule<std::int32_t>("SetDataList_PXTCP", host, port, err, 0, [&](TRequest& request,
                                                                                 TQlxTpMasterConnector& connector) {
      TPxSession session(request, connector);
      const auto device = IdentifyForDialog(session);
      if (!device) {
        if (request.Error() == 0) request.SetError(px::kMalformed);
        return static_cast<std::int32_t>(px::kNotTaken);
      }
      return static_cast<std::int32_t>(
          px::WriteSection(*device, section, dataList != nullptr ? dataList : "", DialogState(), ExchangeOf(session)));
    });
  });
}

}  // extern "C"
