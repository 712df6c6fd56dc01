#include <csignal>

#include <vitrello/app.hpp>

// A write to a closed pipe or socket fails with an error instead of ending the process. The
// status of the GTK run is not the process's: a normal return is a clean exit.
int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    vitrello::start();
    return 0;
}
