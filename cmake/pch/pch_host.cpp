// Compiled only so that its target builds the precompiled header that the
// project's targets of the same kind reuse (cmake/Morvane.cmake).
int main()
{
    return 0;
}
