#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "board/run_proof.h"

using ProofResult = std::variant<ProvenRun, RunRefusal>;

// Plays submitted runs on a bounded queue. The game's core keeps its state
// at module level and plays one game at a time, so the runs are not played
// on the server's threads: each worker is a process of its own, forked at
// start, that owns a core and plays one run at a time, so two runs played at
// once share no memory at all. A worker that dies or hangs on a run is
// killed and replaced, and that run answered with an error; the server goes
// on. Each worker is served by one thread here that hands it runs from the
// queue and waits for its answer.
class VerifierPool {
public:
    VerifierPool(int workers, size_t queueCapacity, std::string gameVersion);
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    // Nothing when the queue already holds queueCapacity runs waiting.
    std::optional<std::future<ProofResult>> submit(std::string runFile);
    // Plays a run and waits for it, however full the queue (the reverify).
    ProofResult prove(std::string runFile);
    // The workers' process ids, for tests and the log.
    std::vector<pid_t> workerIds();
    // For the metrics: runs waiting, workers playing one now, workers
    // replaced since the start.
    size_t waiting();
    int busy();
    int replaced();

    // The longest a worker may take over one run before it is replaced.
    static constexpr int RUN_TIMEOUT_MS = 20000;

private:
    struct Job {
        std::string runFile;
        std::promise<ProofResult> answer;
    };
    struct Worker {
        pid_t pid = -1;
        int socket = -1;
    };

    Worker spawn();
    void serve(size_t index);
    std::optional<ProofResult> ask(Worker& worker, const std::string& runFile);
    void retire(Worker& worker);
    void enqueue(Job job);

    const std::string gameVersion;
    const size_t queueCapacity;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Job> queue;
    bool stopping = false;
    int playing = 0;
    int replacements = 0;
    std::vector<Worker> workers;
    std::vector<std::thread> threads;
};
