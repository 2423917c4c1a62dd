#include "app/application.h"

namespace app {

int run_application(const StartupContext& /*context*/)
{
    // The window, the user interface and the frame loop are not assembled yet: the start-up
    // ends here normally.
    return 0;
}

}  // namespace app
