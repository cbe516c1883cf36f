// The sanitizer runtime's defaults in the sanitizer and fuzz builds: undefined behaviour stops the
// program as a memory error does, except the framework faults listed in cmake/ubsan.supp.
#ifdef ZARV_UBSAN_SUPPRESSIONS
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" ZARV_UBSAN_SUPPRESSIONS;
}
#endif
