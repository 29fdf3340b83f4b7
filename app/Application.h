#pragma once

namespace app {

// Process entry: hands control to the platform's application main.
class Application {
public:
    static int Main(int argc, char** argv);
};

}  // namespace app
