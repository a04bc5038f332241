#include "cli/main.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "cli/console/closing_wait.hpp"
#include "cli/console/console.hpp"
#include "cli/console/console_text.hpp"
#include "platform/files/file_access.hpp"
#include "cli/help.hpp"
#include "cli/console/interrupts.hpp"
#include "cli/map_run.hpp"
#include "cli/run_options.hpp"
#include "cli/run_textures.hpp"
#include "facetab/parse/whole_line_reader.hpp"

namespace {

// What was printed must have arrived: standard output is flushed and
// checked at the end, as the standard tools do, and a failure is an error
// whatever the conversions did. When no one reads standard output any
// more, there is no one to tell: status 1, quietly.
int checked_exit(int status)
{
    if (const int reason = facetab::standard_output_error()) {
        if (facetab::standard_output_closed()) {
            return 1;
        }
        std::fprintf(stderr, "Error writing standard output: %s\n",
                     std::strerror(reason));
        return 1;
    }
    return status;
}

// FACETAB_KERNEL, a developers' setting (CONTRIBUTING.md), names a kernel
// of the face reader that this build has and this processor runs, or the
// tool does nothing but say so.
bool kernel_request_usable()
{
    const facetab::WholeLineKernel kernel = facetab::whole_line_kernel();
    const std::string variable = "FACETAB_KERNEL=" + std::string(kernel.requested);
    switch (kernel.request) {
    case facetab::WholeLineKernelRequest::none:
    case facetab::WholeLineKernelRequest::followed:
        return true;
    case facetab::WholeLineKernelRequest::unknown:
        facetab::print_text(stderr, "Error: " + variable +
                                        ": no such kernel; this build has " +
                                        std::string(kernel.built) + "\n");
        return false;
    case facetab::WholeLineKernelRequest::not_runnable:
        facetab::print_text(stderr, "Error: " + variable +
                                        ": this processor cannot run that kernel\n");
        return false;
    }
    return false;
}

int run(int argc, char* argv[])
{
    if (!kernel_request_usable()) {
        return 1;
    }
    switch (facetab::info_request(argc, argv)) {
    case facetab::InfoRequest::help:
        std::fputs(facetab::help_text().c_str(), stdout);
        return 0;
    case facetab::InfoRequest::version:
        std::fputs(facetab::version_text().c_str(), stdout);
        return 0;
    case facetab::InfoRequest::none:
        break;
    }
    facetab::CommandLine line = facetab::read_command_line(argc, argv);
    if (!line.ok) {
        std::fwrite(facetab::usage_text.data(), 1, facetab::usage_text.size(), stdout);
        facetab::flush_standard_output();
        if (!line.cause.empty()) {
            facetab::print_text(stderr, line.cause + "\n");
        }
        std::fprintf(stderr, "%s\n", facetab::usage_hint.data());
        return 1;
    }
    facetab::RunOptions& options = line.options;
    // Texture folders serve the word all alone: naming one asks for it.
    // The checks and the report read every face, as all does.
    if (!options.textures.empty() || options.convert.check || options.report) {
        options.convert.all = true;
    }
    options.convert.report = options.report.has_value();
    options.convert.records = options.convert.check || options.convert.report;
    // A table named by another name of standard output, where that is a
    // device or a pipe (/dev/stdout, a link to /proc/self/fd/1), is
    // standard output, as "-" is: its messages go to the error stream, and
    // a reader that goes ends the run quietly. A regular file that standard
    // output was sent to is replaced as any table file is, the messages
    // going to the error stream all the same.
    bool table_on_standard_output = options.output == facetab::standard_output_name;
    if (options.output && !table_on_standard_output &&
        facetab::names_standard_output(std::string(*options.output))) {
        table_on_standard_output = true;
        if (facetab::file_type(std::string(*options.output)) !=
            facetab::FileType::regular) {
            options.output = facetab::standard_output_name;
        }
    }
    if (table_on_standard_output) {
        facetab::give_standard_output_to_table();
    } else if (options.convert.check) {
        // Standard output carries the findings, or their summary.
        facetab::send_messages_to_error_stream();
    }
    for (const std::string_view word : options.folders) {
        facetab::print_text(stderr, facetab::ignored_folder_warning(word) + "\n");
    }
    for (const std::string_view word : options.ignored) {
        facetab::print_text(stderr, facetab::ignored_word_warning(word) + "\n");
    }
    if (!facetab::texture_folders_found(options)) {
        return 1;
    }
    // The texture sources live for the whole run: each is read once.
    facetab::RunTextures textures(options);
    return facetab::run_maps(facetab::find_inputs(line.input, options), options,
                             textures);
}

// Running short of memory where no map's conversion can take it (the
// maps' names, a message) ends the run with an error, never a crash; the
// files being written are gone with the unwinding.
int run_in_memory(int argc, char* argv[])
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        facetab::flush_standard_output();
        std::fprintf(stderr, "Error: the run was stopped: %s\n",
                     std::strerror(ENOMEM));
        return 1;
    }
}

}  // namespace

// The run, and then, in a console window of its own, the wait for Enter
// that keeps its messages on the screen.
int facetab::start(int argc, char* argv[])
{
    facetab::unbuffer_error_stream();
    facetab::prepare_for_interrupts();
    const int status = checked_exit(run_in_memory(argc, argv));
    facetab::wait_before_closing();
    return status;
}
