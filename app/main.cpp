/*
 * Starts the process and exits with the code Application::Main returns.
 */
#include "app/Application.h"

int main(int argc, char** argv) { return app::Application::Main(argc, argv); }
