// Included at the end of a source that uses Xlib: its macros end there, so
// that they reach no other source compiled in the same batch. No include
// guard: every such source includes it.

#undef Above
#undef Always
#undef Below
#undef Bool
#undef Expose
#undef False
#undef None
#undef Status
#undef Success
#undef True
