// Ncloader: loads the NC configuration file into the running NC kernel, or with -upload writes
// the kernel's live axis parameters back into it. Ncloader -help lists the options.
#include "ncloader/Ncloader.h"
#include "ncloader/RtapiSegment.h"

int main(int argc, char **argv) {
  RtapiSegment segment;
  Ncloader loader(argc, argv, &segment);
  return loader.ReadProcess();
}
