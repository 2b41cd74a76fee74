// Entry of the desktop application; the start-up itself lives in app_gtk.cpp.
int pemra_main(int argc, char** argv);

int main(int argc, char** argv) {
  return pemra_main(argc, argv);
}
