/* The incbin form, after probe_main.c; the assembler finds form_probe.bin
   on its -I path, or the build function puts its whole path in. */
__asm__(
    "\t.pushsection \".rodata.vornix_probe\", \"a\"\n"
    "\t.globl vornix_probe\n"
    "\t.type vornix_probe, %object\n"
    "vornix_probe:\n"
    "\t.incbin \"form_probe.bin\", 1, 3\n"
    "\t.size vornix_probe, 3\n"
    "\t.popsection\n");
