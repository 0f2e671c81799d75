// hung_socket PATH [refusing]
//
// A sound server's socket that accepts every connection and never answers,
// until killed. With "refusing", a socket file that refuses every
// connection: bound, then closed, and the program ends.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "refusing") != 0)) {
    std::fprintf(stderr, "usage: %s PATH [refusing]\n", argv[0]);
    return 2;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(argv[1]) >= sizeof address.sun_path) return 2;
  std::strcpy(address.sun_path, argv[1]);
  unlink(argv[1]);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("hung_socket");
    return 1;
  }
  if (argc == 3) return close(listener) == 0 ? 0 : 1;
  if (listen(listener, 64) != 0) return 1;
  std::vector<int> held;
  for (;;) {
    const int client = accept(listener, nullptr, nullptr);
    if (client >= 0) held.push_back(client);
  }
}
