// Target regions: the functions defined between FACETAB_TARGET_REGION
// and FACETAB_TARGET_REGION_END are compiled for the instruction sets
// named (GCC's and clang's target names, "avx2,bmi2"), the code around
// them for the build's own. A kernel file opens its region after all its
// includes, so that no header's inline function is compiled for the
// kernel's instructions: an out-of-line copy of one could otherwise be
// the one the linker keeps for every file, and run on a processor that
// lacks them.
//
// MSVC compiles any intrinsic in any function and has no target regions:
// there the macros are empty, and the kernel files are built as the
// others (CMakeLists.txt says why not with /arch).
#pragma once

#define FACETAB_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define FACETAB_TARGET_REGION(targets) \
    FACETAB_PRAGMA(clang attribute push(__attribute__((target(targets))), \
                                        apply_to = function))
#define FACETAB_TARGET_REGION_END FACETAB_PRAGMA(clang attribute pop)
#elif defined(__GNUC__)
#define FACETAB_TARGET_REGION(targets) \
    FACETAB_PRAGMA(GCC push_options) FACETAB_PRAGMA(GCC target(targets))
#define FACETAB_TARGET_REGION_END FACETAB_PRAGMA(GCC pop_options)
#else
#define FACETAB_TARGET_REGION(targets)
#define FACETAB_TARGET_REGION_END
#endif
