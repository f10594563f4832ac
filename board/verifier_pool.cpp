/*
 * Hands runs to forked worker processes over socket pairs and turns their replies into futures.
 * `submit` and `prove` queue a job, a `serve` thread takes it and calls `ask`, and the worker at
 * the other end loops in `work`, playing and replying. A missing, late or malformed reply counts
 * as one failure: `serve` swaps the worker and answers the job with WORKER_LOST. While the threads
 * run, one mutex guards the queue, the counters, the stop flag and changes to the worker slots.
 * Shutdown drains the queue first, then joins the threads, then kills the workers.
 */
#include "board/verifier_pool.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "board/board_log.h"

namespace {

using Clock = std::chrono::steady_clock;

// Messages between the server and a worker: a 4-byte length, then the message.
bool writeAll(int socket, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a dead peer an EPIPE error here; a SIGPIPE would by default end the
        // whole process. A send may take only part of the data, hence the loop.
        const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool sendMessage(int socket, const std::string& message) {
    const uint32_t size = static_cast<uint32_t>(message.size());
    char header[4];
    // The length goes in the machine's own byte order, since both ends are processes on one host.
    std::memcpy(header, &size, sizeof size);
    return writeAll(socket, header, sizeof header) && writeAll(socket, message.data(), size);
}

// Reads exactly `size` bytes, waiting at most until `deadline` (none: forever).
bool readAll(int socket, char* data, size_t size, std::optional<Clock::time_point> deadline) {
    while (size > 0) {
        if (deadline) {
            // Worked out again on each round, so a peer that trickles bytes cannot stretch the
            // deadline. The cast drops fractions: with 0.9 ms left the count is 0 and the read
            // gives up.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd wait{socket, POLLIN, 0};
            const int ready = poll(&wait, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
        }
        const ssize_t got = recv(socket, data, size, 0);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the other end has closed, which is how a worker's death shows before the
        // deadline.
        if (got <= 0) return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

std::optional<std::string> receiveMessage(int socket, std::optional<Clock::time_point> deadline) {
    char header[4];
    if (!readAll(socket, header, sizeof header, deadline)) return std::nullopt;
    uint32_t size = 0;
    std::memcpy(&size, header, sizeof size);
    std::string message(size, '\0');
    if (!readAll(socket, message.data(), size, deadline)) return std::nullopt;
    return message;
}

// A judgement on the wire: its fields one after another, each a 4-byte
// length and its bytes; a refusal begins "refused", a proven run "proven".
void put(std::string& message, const std::string& field) {
    const uint32_t size = static_cast<uint32_t>(field.size());
    message.append(reinterpret_cast<const char*>(&size), sizeof size);
    message += field;
}

std::optional<std::string> take(const std::string& message, size_t& at) {
    uint32_t size = 0;
    // `at` never passes the end of the message, so this subtraction cannot wrap; comparing what is
    // left also avoids overflow with a huge length.
    if (message.size() - at < sizeof size) return std::nullopt;
    std::memcpy(&size, message.data() + at, sizeof size);
    at += sizeof size;
    if (message.size() - at < size) return std::nullopt;
    std::string field = message.substr(at, size);
    at += size;
    return field;
}

std::string encode(const ProofResult& result) {
    std::string message;
    if (const auto* proven = std::get_if<ProvenRun>(&result)) {
        // The order must match the indexes `decode` reads. The run file and the game version are
        // not sent back, as the server has both and `decode` fills them in.
        for (const std::string& field :
             {std::string("proven"), proven->identity, std::to_string(proven->seed), proven->time,
              std::to_string(proven->ms), std::to_string(proven->frames), proven->assisted,
              proven->splits}) {
            put(message, field);
        }
    } else {
        const auto& refusal = std::get<RunRefusal>(result);
        for (const std::string& field :
             {std::string("refused"), std::to_string(refusal.status), refusal.error}) {
            put(message, field);
        }
    }
    return message;
}

// Nothing for a message that is not a judgement: a worker gone wrong.
std::optional<ProofResult> decode(const std::string& message, const std::string& runFile,
                                  const std::string& gameVersion) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < message.size()) {
        std::optional<std::string> field = take(message, at);
        if (!field) return std::nullopt;
        fields.push_back(std::move(*field));
    }
    // stoi and stoul throw on text that is no number or is out of range; the catch turns that into
    // a malformed message.
    try {
        if (fields.size() == 3 && fields[0] == "refused") {
            return RunRefusal{std::stoi(fields[1]), fields[2]};
        }
        if (fields.size() != 8 || fields[0] != "proven") return std::nullopt;
        ProvenRun proven;
        proven.identity = fields[1];
        proven.run = runFile;
        proven.seed = static_cast<uint32_t>(std::stoul(fields[2]));
        proven.time = fields[3];
        proven.ms = std::stoi(fields[4]);
        proven.frames = static_cast<uint32_t>(std::stoul(fields[5]));
        proven.assisted = fields[6];
        proven.splits = fields[7];
        proven.gameVersion = gameVersion;
        return proven;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The worker's whole life: one run in, its judgement out, until the server
// closes the socket. It never returns.
[[noreturn]] void work(int socket, const std::string& gameVersion) {
    for (;;) {
        const std::optional<std::string> runFile = receiveMessage(socket, std::nullopt);
        // _exit skips the exit handlers and static destructors copied from the server at the fork,
        // which are not the worker's to run.
        if (!runFile) _exit(0);
        ProofResult result;
        try {
            result = RunProof::of(*runFile, gameVersion);
        } catch (const std::exception& error) {
            result =
                RunRefusal{500, std::string("the board failed to play the run: ") + error.what()};
        }
        if (!sendMessage(socket, encode(result))) _exit(0);
    }
}

const RunRefusal WORKER_LOST{500,
                             "the board's verifier stopped on this run; it has been restarted"};

}  // namespace

VerifierPool::VerifierPool(int workerCount, size_t queueCapacity, std::string gameVersion)
    : gameVersion(std::move(gameVersion)), queueCapacity(queueCapacity) {
    // Every worker is forked before the first thread starts, so these forks cannot copy a mutex
    // held by a pool thread. It also gives the vector its final size before `serve` indexes into
    // it.
    for (int i = 0; i < workerCount; ++i) workers.push_back(spawn());
    for (size_t i = 0; i < workers.size(); ++i) threads.emplace_back([this, i] { serve(i); });
}

VerifierPool::~VerifierPool() {
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so that a thread between testing the condition and going to sleep
        // cannot miss the wake-up.
        stopping = true;
    }
    ready.notify_all();
    for (std::thread& thread : threads) thread.join();
    for (Worker& worker : workers) retire(worker);
}

VerifierPool::Worker VerifierPool::spawn() {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        throw std::runtime_error(std::string("cannot make a worker's socket: ") +
                                 std::strerror(errno));
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(sockets[0]);
        close(sockets[1]);
        throw std::runtime_error(std::string("cannot start a worker: ") + std::strerror(errno));
    }
    if (pid == 0) {
        // The worker keeps its socket and standard error only: no listening
        // socket, no client's connection, no database.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The server may have died before prctl took effect, and then no death signal would come;
        // a changed parent id reveals it.
        if (getppid() != parent) _exit(0);
        sigset_t none;
        sigemptyset(&none);
        // A forked child inherits the signal mask of the thread that forked it, so signals blocked
        // there would stay blocked here.
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        signal(SIGTERM, SIG_DFL);
        // Ctrl-C in a terminal reaches the whole process group; ignoring it lets the worker finish
        // its run while the server decides when to stop.
        signal(SIGINT, SIG_IGN);
        signal(SIGPIPE, SIG_IGN);
        if (dup2(sockets[1], 3) < 0) _exit(1);
        // Also closes the inherited copies of the server's ends of other workers' sockets. While a
        // copy stayed open, those workers would not see the server close its end.
        close_range(4, ~0U, 0);
        work(3, gameVersion);
    }
    // With the worker's end still open here, the server would get no end of file when the worker
    // dies.
    close(sockets[1]);
    return Worker{pid, sockets[0]};
}

void VerifierPool::retire(Worker& worker) {
    if (worker.socket >= 0) close(worker.socket);
    // The test matters: kill with a pid of -1 would signal every process the server may signal. A
    // slot left without a worker has that value.
    if (worker.pid > 0) {
        kill(worker.pid, SIGKILL);
        // Collects the killed child, which would otherwise stay as a zombie.
        waitpid(worker.pid, nullptr, 0);
    }
    worker = Worker{};
}

std::optional<ProofResult> VerifierPool::ask(Worker& worker, const std::string& runFile) {
    if (!sendMessage(worker.socket, runFile)) return std::nullopt;
    // The clock starts once the run is sent, and one deadline covers both the length and the body
    // of the answer.
    const auto deadline = Clock::now() + std::chrono::milliseconds(RUN_TIMEOUT_MS);
    const std::optional<std::string> answer = receiveMessage(worker.socket, deadline);
    if (!answer) return std::nullopt;
    return decode(*answer, runFile, gameVersion);
}

void VerifierPool::serve(size_t index) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [this] { return stopping || !queue.empty(); });
            // Tests the queue and not `stopping`, so jobs still queued at shutdown are played and
            // their futures answered.
            if (queue.empty()) return;
            job = std::move(queue.front());
            queue.pop_front();
            ++playing;
        }
        // Runs without the mutex, so other threads go on meanwhile. Reading the slot is fine
        // because only this thread changes it until the destructor has joined it.
        std::optional<ProofResult> result = ask(workers[index], job.runFile);
        if (!result) {
            result = WORKER_LOST;
            Worker replacement;
            try {
                // On failure `replacement` keeps its socket of -1, so the next job's send fails at
                // once and leads back here.
                replacement = spawn();
            } catch (const std::exception&) {
                // Left without a worker; the next run here tries again.
            }
            Worker lost;
            {
                std::lock_guard lock(mutex);
                // Swapped under the mutex because `workerIds` reads the slots from other threads.
                lost = std::exchange(workers[index], replacement);
                ++replacements;
            }
            BoardLog::write(BoardLog::Line("worker_replaced")
                                .add("pid", int64_t{lost.pid})
                                .add("new_pid", int64_t{replacement.pid})
                                .add("run", BoardLog::runHash(job.runFile)));
            // Done outside the mutex, since waitpid blocks until the process is gone.
            retire(lost);
        }
        {
            std::lock_guard lock(mutex);
            // Counted down before the answer is set, so a caller woken by its future no longer
            // finds its own run in `busy`.
            --playing;
        }
        job.answer.set_value(std::move(*result));
    }
}

// The caller must hold the mutex; taking it here would deadlock, as it is not recursive.
void VerifierPool::enqueue(Job job) {
    queue.push_back(std::move(job));
    ready.notify_one();
}

std::optional<std::future<ProofResult>> VerifierPool::submit(std::string runFile) {
    std::lock_guard lock(mutex);
    // Runs being played have left the queue and do not count: with a capacity of 2, two waiting
    // runs make this refuse a third, however many are in play.
    if (queue.size() >= queueCapacity) return std::nullopt;
    Job job{std::move(runFile), {}};
    // The future must be taken before the job, and the promise in it, is moved into the queue.
    std::future<ProofResult> answer = job.answer.get_future();
    enqueue(std::move(job));
    return answer;
}

ProofResult VerifierPool::prove(std::string runFile) {
    std::future<ProofResult> answer;
    {
        std::lock_guard lock(mutex);
        Job job{std::move(runFile), {}};
        answer = job.answer.get_future();
        enqueue(std::move(job));
    }
    // Waits with the mutex released; holding it would keep the `serve` threads from ever taking
    // the job.
    return answer.get();
}

size_t VerifierPool::waiting() {
    std::lock_guard lock(mutex);
    return queue.size();
}

int VerifierPool::busy() {
    std::lock_guard lock(mutex);
    return playing;
}

int VerifierPool::replaced() {
    std::lock_guard lock(mutex);
    return replacements;
}

std::vector<pid_t> VerifierPool::workerIds() {
    std::lock_guard lock(mutex);
    std::vector<pid_t> ids;
    // A slot whose replacement could not be started gives -1.
    for (const Worker& worker : workers) ids.push_back(worker.pid);
    return ids;
}
