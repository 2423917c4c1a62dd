#include "app/application.h"

namespace app {

int run_application(const StartupContext& /*context*/)
{
    // Headless builds have no window and no user interface: the start-up ends here normally, so
    // the entry point and its tests still run (under the sanitizers too).
    return 0;
}

}  // namespace app
