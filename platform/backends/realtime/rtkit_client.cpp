/*
 * Talks to the service through a private libdbus connection that the constructor opens and
 * registers with Hello. The property getter and the two thread requests each build a message, pass
 * it to Call and read its answer, giving up at once if connection_ is null. Round trips all draw
 * on the same deadline_, so time spent on one is gone for the next.
 */
#include "platform/backends/realtime/rtkit_client.h"

#include <dbus/dbus.h>
#include <cstdlib>

namespace zodaruv {
namespace {

constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kPath = "/org/freedesktop/RealtimeKit1";
constexpr const char* kDefaultSystemBus = "unix:path=/var/run/dbus/system_bus_socket";

// Drops one reference at the end of its scope, so early returns leak nothing. Null is fine: a
// failed allocation or an unanswered Call gives that. It must not be copied, or both copies would
// drop the same reference.
struct MessageRef {
  DBusMessage* message;
  ~MessageRef() {
    if (message) dbus_message_unref(message);
  }
};

}  // namespace

RtkitClient::RtkitClient(std::chrono::steady_clock::time_point deadline) : deadline_(deadline) {
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  DBusError error;
  dbus_error_init(&error);
  // Not the shared system connection: its handshake and Hello wait up to
  // libdbus's default of 25 s, and other code in the process may hold it.
  connection_ = dbus_connection_open_private(address && *address ? address : kDefaultSystemBus, &error);
  dbus_error_free(&error);
  if (!connection_) return;
  dbus_connection_set_exit_on_disconnect(connection_, FALSE);
  // Registering on the bus by hand, so that the handshake it starts keeps to
  // the deadline too.
  MessageRef hello{dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello")};
  MessageRef reply{hello.message ? Call(hello.message) : nullptr};
  if (!reply.message) {
    // libdbus wants a private connection closed before its last reference goes. Clearing the
    // pointer then makes Connected() false and keeps the destructor from closing it again.
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
    connection_ = nullptr;
  }
}

RtkitClient::~RtkitClient() {
  if (!connection_) return;
  dbus_connection_close(connection_);
  dbus_connection_unref(connection_);
}

// Zero or negative once the deadline is reached; a last fraction of a millisecond is cut to 0 as
// well.
int RtkitClient::RemainingMs() const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
  return static_cast<int>(left.count());
}

// The caller owns the reply returned and must unref it; `message` stays the caller's.
DBusMessage* RtkitClient::Call(DBusMessage* message) {
  // Not dbus_connection_send_with_reply_and_block: while the bus's handshake
  // is still going on, it waits with no limit at all.
  dbus_uint32_t serial = 0;
  if (!dbus_connection_send(connection_, message, &serial)) return nullptr;
  for (;;) {
    const int remaining = RemainingMs();
    // The time left is worked out anew on each turn, so unrelated traffic cannot stretch the wait.
    // A negative value must not get through: libdbus takes -1 as no timeout.
    if (remaining <= 0 || !dbus_connection_read_write(connection_, remaining)) return nullptr;
    // Empties the queue before waiting again, as the reply may sit behind other messages, such as
    // the bus's signals, which are dropped.
    while (DBusMessage* reply = dbus_connection_pop_message(connection_)) {
      if (dbus_message_get_reply_serial(reply) == serial) {
        if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN) return reply;
        dbus_message_unref(reply);
        return nullptr;
      }
      dbus_message_unref(reply);
    }
  }
}

std::optional<std::int64_t> RtkitClient::Property(const char* name) {
  if (!connection_) return std::nullopt;
  MessageRef call{dbus_message_new_method_call(kService, kPath, DBUS_INTERFACE_PROPERTIES, "Get")};
  if (!call.message) return std::nullopt;
  const char* interface = kService;
  if (!dbus_message_append_args(call.message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
    return std::nullopt;
  MessageRef reply{Call(call.message)};
  if (!reply.message) return std::nullopt;
  DBusMessageIter args;
  DBusMessageIter variant;
  // Get wraps the value in a variant, so the integer is one level down.
  if (!dbus_message_iter_init(reply.message, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_VARIANT)
    return std::nullopt;
  dbus_message_iter_recurse(&args, &variant);
  switch (dbus_message_iter_get_arg_type(&variant)) {
    case DBUS_TYPE_INT32: {
      dbus_int32_t value;
      dbus_message_iter_get_basic(&variant, &value);
      return value;
    }
    case DBUS_TYPE_INT64: {
      dbus_int64_t value;
      dbus_message_iter_get_basic(&variant, &value);
      return value;
    }
    default: return std::nullopt;
  }
}

bool RtkitClient::MakeThreadRealtime(std::uint64_t process, std::uint64_t thread, std::uint32_t priority) {
  if (!connection_) return false;
  MessageRef call{dbus_message_new_method_call(kService, kPath, kService, "MakeThreadRealtimeWithPID")};
  dbus_uint64_t p = process, t = thread;
  dbus_uint32_t level = priority;
  if (!call.message || !dbus_message_append_args(call.message, DBUS_TYPE_UINT64, &p, DBUS_TYPE_UINT64, &t,
                                                 DBUS_TYPE_UINT32, &level, DBUS_TYPE_INVALID))
    return false;
  MessageRef reply{Call(call.message)};
  // A plain method return is the grant; its contents are not read.
  return reply.message != nullptr;
}

bool RtkitClient::MakeThreadHighPriority(std::uint64_t process, std::uint64_t thread, std::int32_t nice) {
  if (!connection_) return false;
  MessageRef call{dbus_message_new_method_call(kService, kPath, kService, "MakeThreadHighPriorityWithPID")};
  dbus_uint64_t p = process, t = thread;
  // Signed, unlike the priority above: useful nice levels are negative.
  dbus_int32_t level = nice;
  if (!call.message || !dbus_message_append_args(call.message, DBUS_TYPE_UINT64, &p, DBUS_TYPE_UINT64, &t,
                                                 DBUS_TYPE_INT32, &level, DBUS_TYPE_INVALID))
    return false;
  MessageRef reply{Call(call.message)};
  return reply.message != nullptr;
}

}  // namespace zodaruv
