// corrimar: the recording and event service.
#include <cstdio>

int main(int, char**) {
    std::fprintf(stderr, "corrimar: not ready yet\n");
    return 1;
}
