#ifndef DEMO_DEMO_WINDOW_H
#define DEMO_DEMO_WINDOW_H

// How the demo's window is known: by its class and its caption, to the demo
// and to the programs that look for it.
constexpr const char* kDemoWindowClass = "Basic Window";
constexpr const char* kDemoWindowCaption = "Vorlenic Test @Tervalen 10/2008";

#endif
