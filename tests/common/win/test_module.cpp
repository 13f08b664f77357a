// A shared module for the module-loading tests; built twice with different answers.
extern "C" __attribute__((visibility("default"))) int QrModuleAnswer() { return QR_MODULE_ANSWER; }
