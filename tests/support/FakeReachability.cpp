/*
 * Probes answer from a table that the test edits, keyed by the target's text, with host names and
 * addresses in the same map. Make logs the target and gives the new probe a share of the table.
 */
#include "tests/support/FakeReachability.h"

namespace testing_support {

// Shares ownership of the table, so it can outlive the FakeReachability that made it, and looks
// the flags up anew on each read: a later SetFlags shows at the next read.
class FakeReachability::Probe final : public platform::net::ReachabilityProbe {
public:
    Probe(std::shared_ptr<Table> table, std::string target) : table_(std::move(table)), target_(std::move(target)) {}

protected:
    std::optional<std::uint32_t> ReadFlags() override {
        std::lock_guard lock(table_->mutex);
        const auto found = table_->flags.find(target_);
        return found == table_->flags.end() ? std::nullopt : found->second;
    }

private:
    std::shared_ptr<Table> table_;
    std::string target_;
};

void FakeReachability::SetFlags(const std::string& target, std::optional<std::uint32_t> flags) {
    std::lock_guard lock(table_->mutex);
    table_->flags[target] = flags;
}

std::vector<std::string> FakeReachability::ProbedTargets() const {
    std::lock_guard lock(table_->mutex);
    return table_->probed;
}

std::shared_ptr<platform::net::ReachabilityProbe> FakeReachability::ForHostName(const std::string& hostName) {
    return Make(hostName);
}

std::shared_ptr<platform::net::ReachabilityProbe> FakeReachability::ForAddress(const std::string& address) {
    return Make(address);
}

std::shared_ptr<platform::net::ReachabilityProbe> FakeReachability::Make(const std::string& target) {
    {
        std::lock_guard lock(table_->mutex);
        table_->probed.push_back(target);
    }
    return std::make_shared<Probe>(table_, target);
}

}  // namespace testing_support
