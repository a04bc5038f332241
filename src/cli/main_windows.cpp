#include <string>
#include <vector>

#include "cli/main.hpp"
#include "platform/wide_text.hpp"

#ifdef __MINGW32__
// A pattern must reach main as typed, since the tool does its own search.
// MinGW-w64 runtimes built with --enable-wildcard would expand it into
// file names before main; this definition turns that off. (MSVC's runtime
// expands only when linked with setargv.obj.)
extern "C" {
int _dowildcard = 0;
}
#endif

// The command line arrives in UTF-16, which holds every name, and is
// turned into UTF-8 once, here: the code page would lose what it cannot
// hold. (MinGW-w64 links this entry with -municode.)
int wmain(int argc, wchar_t* argv[])
{
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        words.push_back(facetab::narrow(argv[i]));
    }
    std::vector<char*> utf8;
    for (auto& word : words) {
        utf8.push_back(word.data());
    }
    utf8.push_back(nullptr);
    return facetab::start(argc, utf8.data());
}
