// The shared stand-in platform is made of its static parts, taken whole;
// this file gives the library a source of its own.
