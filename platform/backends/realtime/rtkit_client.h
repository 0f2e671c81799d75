#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

struct DBusConnection;
struct DBusMessage;

namespace zodaruv {

// A short conversation with the desktop's real-time service
// (org.freedesktop.RealtimeKit1) on the system bus, on a private connection
// of its own. Every call, the bus's handshake included, ends by one deadline
// set at the start: a bus or service that does not answer costs no more.
class RtkitClient {
 public:
  explicit RtkitClient(std::chrono::steady_clock::time_point deadline);
  ~RtkitClient();
  RtkitClient(const RtkitClient&) = delete;
  RtkitClient& operator=(const RtkitClient&) = delete;

  bool Connected() const { return connection_ != nullptr; }
  // One of the service's integer properties (MaxRealtimePriority, ...).
  std::optional<std::int64_t> Property(const char* name);
  bool MakeThreadRealtime(std::uint64_t process, std::uint64_t thread, std::uint32_t priority);
  bool MakeThreadHighPriority(std::uint64_t process, std::uint64_t thread, std::int32_t nice);

 private:
  // Sends the call and takes its reply, or nothing once the deadline passes
  // or the other side answers with an error.
  DBusMessage* Call(DBusMessage* message);
  int RemainingMs() const;

  std::chrono::steady_clock::time_point deadline_;
  DBusConnection* connection_ = nullptr;
};

}  // namespace zodaruv
