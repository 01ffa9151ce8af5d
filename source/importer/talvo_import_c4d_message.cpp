/*
 * Registers two host plug-ins. One is a hidden message plug-in whose handler, on the parked-import
 * event, sends the message that runs the parked import. The other is an object node under a fixed
 * name, whose allocator builds a cObjectNode.
 */
#include "talvo_import_c4d_message.h"

#include <new>

#include "talvo_import_c4d_guard.h"

namespace talvo {
namespace {

constexpr int32_t kObjectNodeFlags = 0x40000000;
constexpr const char* kObjectNodeName = "Talvo AcObject Node";

}  // namespace

bool cMessage::coreMessage(int32_t id, const host::Container& data) {
  return guardEntry("message plug-in", false, [&] {
    if (id == kEventParkedImport) host::sendPluginMessage(kMessageRunParkedImport, nullptr);
    return true;
  });
}

bool registerReceiveMessage() {
  return host::registerMessagePlugin(kMessagePluginId, "", host::kPluginHide, new (std::nothrow) cMessage);
}

bool registerObjectNode() {
  return host::registerNodePlugin(
      kObjectNodeId, kObjectNodeName, kObjectNodeFlags, [] { return new (std::nothrow) cObjectNode; }, "",
      nullptr);
}

}  // namespace talvo
