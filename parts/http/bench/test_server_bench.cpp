// The test server against Python's ThreadingHTTPServer (an HTTP/1.1 handler serving the same
// bytes): 10,000 GETs of "/" on one keep-alive connection through one libcurl easy handle (loaded
// at run time), and a 1 GiB "/bytes" download by curl to /dev/null. main() prints requests per
// second, MB/s and the ratios.

#include <zub/http/test_server.hpp>
#include <zub/testing/support.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace zub::http;

constexpr int GETS = 10000;
constexpr uint64_t DOWNLOAD = 1ull << 30;

const char* PYTHON_SERVER = R"(import http.server, os, sys
root_body = b'zub-http-ok'
data_path = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    # Like the test server: no Nagle delay between the head and the body.
    disable_nagle_algorithm = True
    def log_message(self, *args):
        pass
    def do_GET(self):
        if self.path == '/':
            self.send_response(200)
            self.send_header('Content-Type', 'text/plain; charset=utf-8')
            self.send_header('Content-Length', str(len(root_body)))
            self.end_headers()
            self.wfile.write(root_body)
            return
        size = os.path.getsize(data_path)
        self.send_response(200)
        self.send_header('Content-Type', 'application/octet-stream')
        self.send_header('Content-Length', str(size))
        self.end_headers()
        with open(data_path, 'rb') as data:
            while True:
                piece = data.read(16384)
                if not piece:
                    break
                self.wfile.write(piece)
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

// The Python peer, running until destroyed.
class PythonServer {
public:
    PythonServer(const std::filesystem::path& dir, const std::filesystem::path& data)
    {
        const auto script = dir / "server.py";
        std::ofstream(script) << PYTHON_SERVER;
        int out[2];
        if (::pipe(out) != 0)
            std::abort();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execlp("python3", "python3", script.c_str(), data.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char line[32] = {};
        ssize_t got = ::read(out[0], line, sizeof line - 1);
        ::close(out[0]);
        if (got <= 0)
            std::abort();
        m_port = static_cast<uint16_t>(std::stoi(line));
    }
    ~PythonServer()
    {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    pid_t m_pid { -1 };
    uint16_t m_port { 0 };
};

double run_seconds(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The few libcurl calls the loop needs, with the option numbers of curl.h (stable ABI values).
struct Libcurl {
    using Init = void* (*)();
    using Setopt = int (*)(void*, int, ...);
    using Perform = int (*)(void*);
    using Cleanup = void (*)(void*);
    static constexpr int WRITEDATA = 10001;
    static constexpr int URL = 10002;
    static constexpr int WRITEFUNCTION = 20011;

    Libcurl()
    {
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW);
        if (!library) {
            std::fprintf(stderr, "libcurl: %s\n", ::dlerror());
            std::abort();
        }
        init = reinterpret_cast<Init>(::dlsym(library, "curl_easy_init"));
        setopt = reinterpret_cast<Setopt>(::dlsym(library, "curl_easy_setopt"));
        perform = reinterpret_cast<Perform>(::dlsym(library, "curl_easy_perform"));
        cleanup = reinterpret_cast<Cleanup>(::dlsym(library, "curl_easy_cleanup"));
        if (!init || !setopt || !perform || !cleanup)
            std::abort();
    }
    Init init;
    Setopt setopt;
    Perform perform;
    Cleanup cleanup;
};

size_t count_bytes(char*, size_t size, size_t count, void* total)
{
    *static_cast<size_t*>(total) += size * count;
    return size * count;
}

// GETS requests for `root` through one easy handle, so one keep-alive connection.
double gets(const zub::testing::TempDir&, const std::string& root)
{
    static Libcurl curl;
    void* handle = curl.init();
    size_t received = 0;
    curl.setopt(handle, Libcurl::URL, root.c_str());
    curl.setopt(handle, Libcurl::WRITEFUNCTION, &count_bytes);
    curl.setopt(handle, Libcurl::WRITEDATA, &received);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < GETS; ++i) {
        if (curl.perform(handle) != 0)
            std::abort();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    curl.cleanup(handle);
    if (received != static_cast<size_t>(GETS) * 11)
        std::abort();
    return seconds;
}

double download(const std::string& url) { return run_seconds("curl -sS -o /dev/null " + url); }

void BM_KeepAliveGets(benchmark::State& state)
{
    zub::testing::TempDir dir;
    auto server = TestServer::start();
    if (!server)
        std::abort();
    for (auto _ : state)
        state.SetIterationTime(gets(dir, server->url("")));
    state.SetItemsProcessed(state.iterations() * GETS);
}
BENCHMARK(BM_KeepAliveGets)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_Download(benchmark::State& state)
{
    auto server = TestServer::start();
    if (!server)
        std::abort();
    for (auto _ : state)
        state.SetIterationTime(download(server->url("bytes/" + std::to_string(DOWNLOAD))));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DOWNLOAD));
}
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void compare()
{
    zub::testing::TempDir dir;
    // The Python server serves the very bytes of the resource from a file.
    const auto data = dir.path() / "bytes";
    {
        std::ofstream out(data, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (uint64_t offset = 0; offset < DOWNLOAD; offset += block.size()) {
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>(generated_byte(offset + i));
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    auto ours = TestServer::start();
    if (!ours)
        std::abort();
    PythonServer python(dir.path(), data);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    double our_gets = 1e9, python_gets = 1e9, our_download = 1e9, python_download = 1e9;
    for (int round = 0; round < 3; ++round) {
        our_gets = std::min(our_gets, gets(dir, ours->url("")));
        python_gets = std::min(python_gets, gets(dir, python.url("/")));
        our_download = std::min(our_download, download(ours->url("bytes/" + std::to_string(DOWNLOAD))));
        python_download = std::min(python_download, download(python.url("/bytes")));
    }
    const double mb = static_cast<double>(DOWNLOAD) / 1e6;
    std::printf("best of 3 alternating rounds, curl as the client:\n");
    std::printf("  %d GETs of /, one connection: test server %8.0f req/s, Python %8.0f req/s, ratio %.2f "
                "(needs >= 2)\n",
        GETS, GETS / our_gets, GETS / python_gets, python_gets / our_gets);
    std::printf("  1 GiB download:               test server %8.0f MB/s,  Python %8.0f MB/s,  ratio %.2f\n",
        mb / our_download, mb / python_download, python_download / our_download);
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    compare();
    return 0;
}
