/*
 * Runs one shared io_context on its own thread, both created by the first caller and kept until
 * static destruction.
 */
#include "platform/net/IoThread.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <thread>

namespace Engine::Net {
namespace {

struct Runner {
    boost::asio::io_context context{1};
    // The work guard keeps run() from returning while no operation is pending. The thread is
    // declared last because it uses the context as soon as it starts.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work = boost::asio::make_work_guard(context);
    std::thread thread{[this] {
        // A throwing completion ends only itself.
        for (;;) {
            try {
                context.run();
                return;
            } catch (...) {
            }
        }
    }};

    ~Runner() {
        work.reset();
        context.stop();
        thread.join();
    }
};

}  // namespace

boost::asio::io_context& IoThread::Context() {
    static Runner runner;
    return runner.context;
}

}  // namespace Engine::Net
