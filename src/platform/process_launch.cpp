#include "platform/process_launch.h"

#include <boost/process/args.hpp>
#include <boost/process/child.hpp>
#include <boost/process/exe.hpp>
#include <boost/process/io.hpp>
#include <system_error>
#include <thread>

namespace platform {

bool StartDetachedProcess(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments) {
  namespace bp = boost::process;
  if (program.empty()) return false;
  std::error_code error;
  try {
    bp::child child(bp::exe = program.string(), bp::args = arguments, bp::std_in.close(), error);
    if (error || !child.valid()) return false;
    // The waiting thread reaps the process when it ends; it owns the handle.
    std::thread([child = std::move(child)]() mutable {
      std::error_code ignored;
      child.wait(ignored);
    }).detach();
  } catch (const std::exception&) {
    return false;  // a thread could not be made, or the launch threw
  }
  return true;
}

}  // namespace platform
