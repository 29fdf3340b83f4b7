#pragma once

namespace core {

// How a target can be reached.
enum class ReachState {
    Unreachable = 0,
    ViaCarrier = 1,  // over the mobile data network
    ViaWiFi = 2,     // over Wi-Fi or any other network that is not the mobile one
};

}  // namespace core
