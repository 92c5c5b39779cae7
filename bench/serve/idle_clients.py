"""Idle control connections and a fresh login's latency, for bench/serve/run.

  idle_clients.py hold HOST PORT COUNT     opens COUNT connections, reads each greeting, prints
                                           "holding N" and keeps them open until stdin closes
  idle_clients.py login HOST PORT USER PASSWORD
                                           prints the seconds from connect to the reply to PASS
"""
import socket
import sys
import time

TIMEOUT = 30


def read_reply(sock):
    data = b""
    while not data.endswith(b"\r\n"):
        chunk = sock.recv(4096)
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data.decode(errors="replace")


def hold(host, port, count):
    held = []
    for _ in range(count):
        sock = socket.create_connection((host, port), timeout=TIMEOUT)
        read_reply(sock)
        held.append(sock)
    print(f"holding {len(held)}", flush=True)
    sys.stdin.read()


def login(host, port, user, password):
    start = time.monotonic()
    with socket.create_connection((host, port), timeout=TIMEOUT) as sock:
        read_reply(sock)
        sock.sendall(f"USER {user}\r\n".encode())
        read_reply(sock)
        sock.sendall(f"PASS {password}\r\n".encode())
        reply = read_reply(sock)
    if not reply.startswith("230"):
        raise RuntimeError("login refused: " + reply)
    print(f"{time.monotonic() - start:.3f}")


if __name__ == "__main__":
    if sys.argv[1] == "hold":
        hold(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        login(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5])
