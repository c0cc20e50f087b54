// Built, not run: every object of the model library is linked in, with only
// the libraries the model builds on and not the frame's or the dialogs'. The
// build fails when the model calls up into them again.

int main()
{
    return 0;
}
