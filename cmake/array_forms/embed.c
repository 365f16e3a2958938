/* The embed form, after probe_main.c; form_probe.bin is beside it. */
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#pragma GCC diagnostic ignored "-Wc23-extensions"
#endif
const unsigned char vornix_probe[3] = {
#if defined(__clang__)
#embed "form_probe.bin" clang::offset(1) limit(3)
#else
#embed "form_probe.bin" gnu::offset(1) limit(3)
#endif
};
