// Free TCP ports for tests that start servers (the Groot monitor), so that test programs
// running side by side never ask for the same port, and ports held busy on purpose.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace velmora::testing {

// A TCP port held by this process, bound on every IPv4 interface (as the Groot monitor binds)
// or on loopback only.
class HeldTcpPort {
 public:
  explicit HeldTcpPort(uint32_t address = INADDR_ANY) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(address);
    socklen_t length = sizeof(bound);
    auto* generic = reinterpret_cast<sockaddr*>(&bound);
    if (fd_ < 0 || ::bind(fd_, generic, length) != 0 || ::getsockname(fd_, generic, &length) != 0) {
      release();
      throw std::runtime_error("cannot reserve a TCP port");
    }
    port_ = ntohs(bound.sin_port);
  }
  ~HeldTcpPort() { release(); }
  HeldTcpPort(HeldTcpPort&& other) noexcept : fd_(other.fd_), port_(other.port_) { other.fd_ = -1; }
  HeldTcpPort(const HeldTcpPort&) = delete;
  HeldTcpPort& operator=(const HeldTcpPort&) = delete;
  HeldTcpPort& operator=(HeldTcpPort&&) = delete;

  uint16_t port() const { return port_; }
  // A listening socket makes every later bind of the port fail, address reuse or not.
  void listen() {
    if (::listen(fd_, 1) != 0) throw std::runtime_error("cannot listen on a TCP port");
  }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  uint16_t port_ = 0;
};

// `count` different ports that were free a moment ago (all reserved together, then released).
inline std::vector<uint16_t> freeTcpPorts(std::size_t count) {
  std::vector<HeldTcpPort> held;
  std::vector<uint16_t> ports;
  for (std::size_t i = 0; i < count; ++i) {
    held.emplace_back();
    ports.push_back(held.back().port());
  }
  return ports;
}

}  // namespace velmora::testing
