// The uninstaller's allocation functions. The library's nothrow new wraps the throwing one
// in a handler and so drags the whole exception runtime (about 150 KB) into a program that
// never throws; these replacements keep uninst.exe small. The tests use the library's own.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}

void operator delete(void* pointer) noexcept { std::free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { std::free(pointer); }
