// A library that is a valid shared object but exports no BT_RegisterNodesFromPlugin.
namespace velmora::testing {

int noEntryPointMarker() {
  return 42;
}

}  // namespace velmora::testing
