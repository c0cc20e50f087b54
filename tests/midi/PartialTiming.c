/* A timing library with every entry point of the real one but the last:
   the program must not bind it. Every entry point is this one stub. */
void TimingStub(void)
{
}
