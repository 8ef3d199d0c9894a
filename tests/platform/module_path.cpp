// The path of the module the dialog tests load: the build's.
extern const char platform_plugin_module[] = PLATFORM_PLUGIN_MODULE;
