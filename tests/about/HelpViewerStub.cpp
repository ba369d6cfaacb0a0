// A test-only stand-in for the system's help viewer: a program that does nothing and
// carries the hand cursor (resource 106) that link labels copy.
int main()
{
    return 0;
}
