// Preloaded into every process of the sanitizer run. There ASan unwinds each
// allocation's stack in full through libgcc's unwinder, so that the leak
// suppressions can name SDL's, D-Bus's and Mesa's functions (those libraries
// keep no frame pointers). llvmpipe's JIT registers the unwind tables of every
// shader it compiles with __register_frame; libgcc's next lookup then sorts
// them, allocating while it holds the lock that the unwinder, started again by
// that allocation, waits for: the process hangs. With nothing registered,
// libgcc never takes that lock. The shaders throw no exceptions; a stack
// unwound from inside one merely ends there.
extern "C" {

void __register_frame(void*) {}

void __deregister_frame(void*) {}

}  // extern "C"
