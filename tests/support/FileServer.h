#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace cw::test {

// Serves a file to one reader over a local TCP connection, slowly: the first headBytes at
// once, then one byte every byteInterval, or nothing more at all when byteInterval is zero (a
// server that accepts and then never answers, as a hung network share does). The library's
// reads block inside it. The connection closes when the server goes.
class TSlowFileServer {
public:
    TSlowFileServer(const std::string& fileName, size_t headBytes,
                    std::chrono::milliseconds byteInterval);
    ~TSlowFileServer();
    TSlowFileServer(const TSlowFileServer&) = delete;
    TSlowFileServer& operator=(const TSlowFileServer&) = delete;

    std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(Port_); }

private:
    void Serve();

    std::string Bytes_;
    size_t HeadBytes_;
    std::chrono::milliseconds ByteInterval_;
    int Listener_ = -1;
    int Port_ = 0;
    std::atomic<bool> Done_{false};
    std::thread Feeder_;
};

} // namespace cw::test
