/* The bytes form, after probe_main.c. */
__asm__(
    "\t.pushsection \".rodata.vornix_probe\", \"a\"\n"
    "\t.globl vornix_probe\n"
    "\t.type vornix_probe, %object\n"
    "vornix_probe:\n"
    "\t.byte 111,114,110\n"
    "\t.size vornix_probe, 3\n"
    "\t.popsection\n");
