#pragma once
// The system's own socket types and address functions (sockaddr_in, in6_addr, socklen_t,
// inet_pton, getnameinfo), from the headers each platform keeps them in.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif
