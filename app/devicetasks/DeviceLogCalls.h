#pragma once
// The log and gateway calls of the link libraries that the device worker
// threads make, chosen by the target's protocol: QLX serial to serlink32,
// DIN-Messbus to fieldbus32, KTP and QLXTCP to the network library. Texts come
// back copied out of the library's buffer. One call at a time per library.

#include "acquisition/LinkDispatch.h"

#include <cstdint>
#include <string>

namespace quorta::inline core {

// The TCP port of a gateway's QLX service.
inline constexpr int kGatewayQlxPort = 49322;

namespace logcalls {

// QLX serial and QLXTCP: the number of directory entries.
TLinkAnswer RequestDirectory(const TLinkTarget& target);
// QLX serial and QLXTCP: the next directory block.
TLinkAnswer DirectoryBlock(const TLinkTarget& target, std::int32_t& position);
// KTP and DIN-Messbus: the whole directory in one call.
TLinkAnswer WholeDirectory(const TLinkTarget& target);
// The next header block (KTP: the whole header; DIN-Messbus: part 0).
TLinkAnswer HeaderBlock(const TLinkTarget& target, std::int32_t logNumber, std::int32_t& position,
                        std::int32_t linkOption);
// The next data block for the layout text (DIN-Messbus: part 1, layout unused).
TLinkAnswer DataBlock(const TLinkTarget& target, std::int32_t logNumber, const std::string& layout,
                      std::int32_t& position, std::int32_t linkOption);
TLinkAnswer Erase(const TLinkTarget& target, std::int32_t logNumber);
// How far a DIN-Messbus transfer on the port has come (0..100).
int FieldbusProgress(int port);

// The gateway's network settings calls (QLXTCP to the gateway itself).
TLinkAnswer DisableThroughput(const std::string& ip, int port);
TLinkAnswer SearchGateway(const std::string& ip, int port);
TLinkAnswer GatewayEthernet(const std::string& ip, int port);

}  // namespace logcalls
}  // namespace quorta::core
