// Defines one zero-initialised global integer and nothing else.
int tamboroSupportPlaceholder = 0;
