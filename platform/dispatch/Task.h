#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace platform::dispatch {

namespace detail {

void ReportUnobservedException(std::exception_ptr error);

// Shared by Task<T> and Task<void>. The coroutine starts at once (like an async
// method). The frame is released by whichever of the Task object and the
// finished coroutine lets go last, so dropping a Task makes it fire-and-forget.
struct PromiseBase {
    static constexpr std::uintptr_t kCompleted = 1;

    std::atomic<std::uintptr_t> continuation{0};  // 0, kCompleted or an awaiting coroutine
    std::atomic<int> refs{2};                      // the Task object and the running coroutine
    std::exception_ptr error;
    bool observed = false;

    std::suspend_never initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }

    bool IsCompleted() const noexcept { return continuation.load(std::memory_order_acquire) == kCompleted; }

    // Drops one reference; the last one destroys the frame.
    template <class Promise>
    static void Release(std::coroutine_handle<Promise> h) noexcept {
        auto& p = h.promise();
        if (p.refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if (p.error && !p.observed) ReportUnobservedException(p.error);
            h.destroy();
        }
    }

    template <class Promise>
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> h) noexcept {
            auto& p = h.promise();
            const auto prev = p.continuation.exchange(kCompleted, std::memory_order_acq_rel);
            if (prev != 0 && prev != kCompleted) {
                // Someone awaits and holds the Task, so this cannot be the last reference.
                p.refs.fetch_sub(1, std::memory_order_acq_rel);
                return std::coroutine_handle<>::from_address(reinterpret_cast<void*>(prev));
            }
            Release(h);
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
};

template <class T>
struct Promise;

}  // namespace detail

// An awaitable asynchronous operation. `co_await task` continues on the thread
// that completed the task and rethrows its exception there.
template <class T = void>
class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool Valid() const noexcept { return static_cast<bool>(handle_); }
    bool IsCompleted() const noexcept { return handle_ && handle_.promise().IsCompleted(); }

    // Lets the operation run on without anyone awaiting it; an exception it ends
    // with is logged.
    void Detach() { Reset(); }

    // The result of a completed task (rethrows its exception).
    decltype(auto) Result() {
        auto& p = handle_.promise();
        p.observed = true;
        if (p.error) std::rethrow_exception(p.error);
        if constexpr (!std::is_void_v<T>) return T(std::move(*p.value));
    }

    bool await_ready() const noexcept { return IsCompleted(); }
    bool await_suspend(std::coroutine_handle<> awaiting) noexcept {
        std::uintptr_t expected = 0;
        return handle_.promise().continuation.compare_exchange_strong(
            expected, reinterpret_cast<std::uintptr_t>(awaiting.address()), std::memory_order_acq_rel);
    }
    decltype(auto) await_resume() { return Result(); }

private:
    void Reset() {
        if (handle_) detail::PromiseBase::Release(std::exchange(handle_, {}));
    }

    Handle handle_{};
};

namespace detail {

template <class T>
struct Promise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() { return Task<T>(std::coroutine_handle<Promise>::from_promise(*this)); }
    FinalAwaiter<Promise> final_suspend() noexcept { return {}; }
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};

template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object() { return Task<void>(std::coroutine_handle<Promise>::from_promise(*this)); }
    FinalAwaiter<Promise> final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
};

}  // namespace detail

// Starts `task` and forgets it; an exception it ends with is logged.
template <class T>
void FireAndForget(Task<T> task) {
    task.Detach();
}

}  // namespace platform::dispatch
