#pragma once

#include "platform/dispatch/Task.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace platform::dispatch {

// Bridges a callback-style completion to a Task: whoever calls SetResult or
// SetException resumes the awaiting coroutine on its own thread. Only the first
// completion counts.
template <class T = void>
class TaskCompletionSource {
    struct Empty {};
    using Value = std::conditional_t<std::is_void_v<T>, Empty, T>;

    struct State {
        std::mutex mutex;
        bool done = false;
        std::optional<Value> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;  // one per pending GetTask
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() {
            std::lock_guard lock(state->mutex);
            return state->done;
        }
        bool await_suspend(std::coroutine_handle<> h) {
            std::lock_guard lock(state->mutex);
            if (state->done) return false;
            state->waiters.push_back(h);
            return true;
        }
        T await_resume() {
            if (state->error) std::rethrow_exception(state->error);
            // Every task of the source gets the value, so it is copied when it can be.
            if constexpr (std::is_void_v<T>)
                return;
            else if constexpr (std::is_copy_constructible_v<T>)
                return *state->value;
            else
                return std::move(*state->value);
        }
    };

    static Task<T> Await(std::shared_ptr<State> state) {
        // A named awaiter: GCC 12 destroys a braced temporary in co_await twice.
        Awaiter awaiter{std::move(state)};
        if constexpr (std::is_void_v<T>)
            co_await awaiter;
        else
            co_return co_await awaiter;
    }

public:
    TaskCompletionSource() : state_(std::make_shared<State>()) {}

    // Each call gives a new Task that completes with this source.
    Task<T> GetTask() const { return Await(state_); }

    template <class... U>
    bool SetResult(U&&... v) {
        return Complete([&](State& s) {
            if constexpr (std::is_void_v<T>)
                s.value.emplace();
            else
                s.value.emplace(std::forward<U>(v)...);
        });
    }
    bool SetException(std::exception_ptr e) {
        return Complete([&](State& s) { s.error = std::move(e); });
    }
    bool IsCompleted() const {
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }

private:
    template <class F>
    bool Complete(F&& fill) {
        std::vector<std::coroutine_handle<>> waiters;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->done) return false;
            fill(*state_);
            state_->done = true;
            waiters.swap(state_->waiters);
        }
        for (auto waiter : waiters) waiter.resume();
        return true;
    }

    std::shared_ptr<State> state_;
};

}  // namespace platform::dispatch
