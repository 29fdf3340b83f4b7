#pragma once

#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/Task.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace platform::dispatch {

// Blocks until `task` completes, running main-thread work meanwhile when called
// on the main thread. For tests, benchmarks and the process edge only.
template <class T>
decltype(auto) Wait(Task<T>& task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    if (MainThread::IsMainThread()) {
        if (!MainThread::RunUntil([&] { return task.IsCompleted(); }, timeout))
            throw std::runtime_error("timed out waiting for a task");
    } else {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!task.IsCompleted()) {
            if (std::chrono::steady_clock::now() >= deadline) throw std::runtime_error("timed out waiting for a task");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return task.Result();
}

template <class T>
decltype(auto) Wait(Task<T>&& task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    Task<T> owned = std::move(task);
    return Wait(owned, timeout);
}

}  // namespace platform::dispatch
