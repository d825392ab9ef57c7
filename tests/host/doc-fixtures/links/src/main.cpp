// A program that does nothing and exits with 0.
int main() {}
