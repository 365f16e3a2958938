/* The probes of the forms of compiled arrays, which the build functions
   build when configuring: each defines vornix_probe as vornix-bitmaps
   defines an array in its form, from the bytes "orn" of form_probe.bin,
   and a program reads it. */
#ifdef __cplusplus
extern "C" {
#endif
extern const unsigned char vornix_probe[3];
#ifdef __cplusplus
}
#endif
int main(void) { return vornix_probe[0] == 'o' ? 0 : 1; }
