// The plug-in directory the tool looks in when neither --plugins nor $VEXILMORA_PLUGINS names one: the build's.
#ifndef VMX_PLUGIN_DIR
#define VMX_PLUGIN_DIR "plugins"
#endif

extern const char vmx_default_plugin_dir[] = VMX_PLUGIN_DIR;
