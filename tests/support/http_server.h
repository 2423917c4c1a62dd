#pragma once
// Test helper: a tiny HTTP server on 127.0.0.1 (a free port chosen by the system), serving
// every GET with the same reply on its own thread.
//
// Behaviours: Reply (a 200 reply with the body, after an optional delay), Silent (accepts,
// reads the request and never answers, so that the client times out), Close (reads the request
// and closes the connection without a reply).
// `ClosedPort` holds a port on which nothing listens.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

class HttpServer
{
public:
    enum class Behaviour { Reply, Silent, Close };

    /// `delay_ms`: how long a Reply waits before answering.
    explicit HttpServer(std::string body, Behaviour behaviour = Behaviour::Reply, int delay_ms = 0)
        : m_body(std::move(body)), m_behaviour(behaviour), m_delay_ms(delay_ms)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 16);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~HttpServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::uint16_t port() const { return m_port; }
    /// "127.0.0.1:<port>", the host name given to the client.
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }
    /// The request lines received so far ("GET /path HTTP/1.1"), one per connection.
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void run()
    {
        std::vector<int> held;  // silent connections, kept open until the server stops
        while (!m_stop)
        {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) { continue; }
            const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) { continue; }
            std::string request = read_request(c);
            record(request.substr(0, request.find("\r\n")));
            if (m_behaviour == Behaviour::Close)
            {
                ::close(c);
                continue;
            }
            if (m_behaviour == Behaviour::Silent)
            {
                held.push_back(c);
                continue;
            }
            for (int waited = 0; waited < m_delay_ms && !m_stop; waited += 10)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                      + std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
            send_all(c, reply);
            ::shutdown(c, SHUT_WR);
            ::close(c);
        }
        for (int c : held) { ::close(c); }
    }

    std::string read_request(int c)
    {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos && !m_stop)
        {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) { continue; }
            const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            if (n <= 0) { break; }
            request.append(buffer, static_cast<std::size_t>(n));
        }
        return request;
    }

    static void send_all(int c, const std::string& data)
    {
        std::size_t sent = 0;
        while (sent < data.size())
        {
            const ssize_t n = ::send(c, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) { return; }  // the client stopped reading (e.g. an oversized body)
            sent += static_cast<std::size_t>(n);
        }
    }

    void record(std::string line)
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(line));
    }

    std::string m_body;
    Behaviour m_behaviour;
    int m_delay_ms = 0;
    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

/// A loopback port on which nothing listens, for as long as this object lives: the socket is
/// bound but never listens, so connections are refused, and no other socket (another test's
/// server) can take the port meanwhile.
class ClosedPort
{
public:
    ClosedPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~ClosedPort() { ::close(m_socket); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    std::uint16_t port() const { return m_port; }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_socket = -1;
    std::uint16_t m_port = 0;
};

}  // namespace test
