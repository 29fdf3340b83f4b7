#pragma once

namespace platform::graphics {

// The system's font list, which the first text measured or drawn needs.
class Fonts {
public:
    // Reads the font list on the worker pool, so that the launch goes on
    // building its first screen meanwhile (reading it through fontconfig is a
    // fifth of the launch's work). Text measured before it is read waits for
    // it, or reads it itself. Call once the application object exists.
    static void LoadInBackground();
};

}  // namespace platform::graphics
